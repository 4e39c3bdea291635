-- Payments of customers and to providers, their searches, and the re-pricing records' search.
-- A payment lowers its partner's balance by itself (udf_CustomerBalance sums Pay).

create or replace view uv_PayIn as
select y.Pay_ID, y.Pay_No, y.Pay_Type, y.Pay_Date, y.Customer_ID,
       c.Customer_No, c.Customer_Name, y.Amount, y.Remark, y.Flow_No, y.Creator, y.Create_Time
  from Pay y
  left join Customer c on c.Customer_ID = y.Customer_ID
 where y.Pay_Type = '销售收款';

create or replace view uv_PayOut as
select y.Pay_ID, y.Pay_No, y.Pay_Type, y.Pay_Date, y.Customer_ID,
       c.Customer_No, c.Customer_Name, y.Amount, y.Remark, y.Flow_No, y.Creator, y.Create_Time
  from Pay y
  left join Customer c on c.Customer_ID = y.Customer_ID
 where y.Pay_Type = '采购付款';

create or replace view uv_ChangePrice as
select p.ChangePrice_ID, p.Department_ID, p.Operate_No, p.Operate_Date,
       p.Material_ID, mt.Material_No, mt.Material_Name, u.Unit_Name, p.Color, p.Spec,
       p.Qty, p.From_Price, p.From_Amount, p.To_Price, p.To_Amount, p.Dif_Amount,
       d.Department_Name, p.Creator, p.Create_Time
  from ChangePrice p
  left join Material mt on mt.Material_ID = p.Material_ID
  left join Unit u on u.Unit_ID = mt.Unit_ID
  left join Department d on d.Department_ID = p.Department_ID;

-- Deletes a payment; its partner's balance goes back by itself. With the option
-- Is_CancelinOrder a partner's payments are taken back newest first, as its documents are.
create or replace function usp_DeletePay(p_PayID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    y Pay%rowtype;
begin
    select * into y from Pay where Pay_ID = p_PayID for update;
    if y.Pay_ID is null then
        return query select '单据不存在！'::text;
        return;
    end if;
    if exists (select 1 from Options where Is_CancelinOrder)
       and (exists (select 1 from Pay p
                     where p.Customer_ID = y.Customer_ID and p.Pay_ID <> y.Pay_ID
                       and p.Create_Time > y.Create_Time)
            or exists (select 1 from OperateMst m
                        where m.Customer_ID = y.Customer_ID and m.Is_Hung = false
                          and m.Code_Type in ('GS', 'XF') and m.Create_Time > y.Create_Time)) then
        return query select '请按业务发生的顺序取消单据！'::text;
        return;
    end if;
    delete from Pay where Pay_ID = p_PayID;
    return query select ''::text;
end
$$;

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name)
select o.Object_Name, c.Column_Name, c.Show_Name
  from (values ('PayIn'), ('PayOut')) o (Object_Name)
 cross join (values
    ('Pay_No',        '单号'),
    ('Pay_Type',      '类型'),
    ('Pay_Date',      '日期'),
    ('Customer_No',   '编码'),
    ('Customer_Name', '名称'),
    ('Amount',        '金额'),
    ('Remark',        '备注'),
    ('Flow_No',       '流水号'),
    ('Creator',       '制单人'),
    ('Create_Time',   '制单时间')) c (Column_Name, Show_Name);

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('ChangePrice', 'Operate_No',      '单号'),
    ('ChangePrice', 'Operate_Date',    '日期'),
    ('ChangePrice', 'Material_No',     '商品编码'),
    ('ChangePrice', 'Material_Name',   '商品名称'),
    ('ChangePrice', 'Unit_Name',       '单位'),
    ('ChangePrice', 'Color',           '颜色'),
    ('ChangePrice', 'Spec',            '规格'),
    ('ChangePrice', 'Qty',             '数量'),
    ('ChangePrice', 'From_Price',      '原成本价'),
    ('ChangePrice', 'From_Amount',     '原成本金额'),
    ('ChangePrice', 'To_Price',        '新成本价'),
    ('ChangePrice', 'To_Amount',       '新成本金额'),
    ('ChangePrice', 'Dif_Amount',      '差额'),
    ('ChangePrice', 'Department_Name', '仓库'),
    ('ChangePrice', 'Creator',         '制单人'),
    ('ChangePrice', 'Create_Time',     '制单时间');
